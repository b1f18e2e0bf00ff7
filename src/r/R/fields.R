#' The program's number fields for given numbers
#'
#' The bytes `driftkrig` writes for these numbers: its report's grid lines
#' and cross-validation lines (each with the line end before it, as the
#' report has them), GRID.OUT's records, and the summary block. The numbers
#' are rounded to float32 first, as the engine holds them; so the package's
#' results written this way give the program's report byte for byte.
#'
#' @param row,col,loc Row and column numbers of grid nodes (from 1), or the
#'   data's numbers.
#' @param x,y,value,estimate,error,jackknife,variance Numeric vectors of the
#'   same length.
#' @param statistics The six statistics, as [cross_validate()]'s attribute
#'   `statistics`.
#' @return A raw vector of the bytes.
#' @examples
#' rawToChar(report_grid_lines(1, 1, 95, 5, 2.5, 0.25))
#' rawToChar(report_grid_records(1, 1, 95, 5, 2.5, 0.25))
#' @export
report_grid_lines <- function(row, col, y, x, estimate, variance) {
  .dk_call(C_grid_lines, as_number(row), as_number(col), as_number(y), as_number(x),
           as_number(estimate), as_number(variance))
}

#' @rdname report_grid_lines
#' @export
report_grid_records <- function(row, col, y, x, estimate, variance) {
  .dk_call(C_grid_records, as_number(row), as_number(col), as_number(y), as_number(x),
           as_number(estimate), as_number(variance))
}

#' @rdname report_grid_lines
#' @export
report_cv_lines <- function(loc, y, x, value, estimate, error, jackknife, variance) {
  .dk_call(C_cv_lines, as_number(loc), as_number(y), as_number(x), as_number(value),
           as_number(estimate), as_number(error), as_number(jackknife), as_number(variance))
}

#' @rdname report_grid_lines
#' @export
report_cv_summary <- function(statistics) {
  .dk_call(C_cv_summary, as_number(unname(statistics)))
}
