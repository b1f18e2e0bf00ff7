#' Universal kriging on the nodes of a grid
#'
#' Estimates the value at each node of `grid` from the data, exactly as
#' `driftkrig` does for a grid deck of the same numbers (mode 2): the same
#' float32 results, held in R doubles.
#'
#' @param x,y,value The data's coordinates and values (numeric vectors of
#'   one length; rounded to float32, which must hold them: no NA, NaN,
#'   infinity or number beyond the float32 range).
#' @param variogram A [dk_variogram()].
#' @param grid A [dk_grid()].
#' @param drift The drift's polynomial order (the deck's ISTAT, 0 to 3).
#' @param nclose The neighbours per estimate (1 to 30, or what the program
#'   makes of a larger one).
#' @param radius The search radius (not negative).
#' @param threads The engine's threads; `NULL`: every CPU the process may use.
#' @return A list of class `dk_grid_result`: `estimate` and `variance`,
#'   `nrow x ncol` matrices with row 1 the top row (as in the report), NA
#'   where the program gives no estimate; `x` and `y`, the nodes'
#'   coordinates; `warnings`, the program's texts for singular systems.
#' @section Failures: A run that the program ends with a failure report
#'   signals a condition of class `c("driftkrig_<kind>", "driftkrig_error",
#'   "error", "condition")`, kind one of `invalid_operation`,
#'   `division_by_zero`, `float_overflow`, `math_function` or `kriging`; its
#'   message is the report's text, and it carries `report` (the bytes the
#'   program writes to standard error), `point` (the failing target, 1, 2,
#'   ... in the run's order) and `result` (the nodes before it).
#' @section Interrupts: The run goes on threads of its own; Ctrl-C stops it
#'   within half a second.
#' @examples
#' set.seed(1)
#' x <- runif(50, 0, 100); y <- runif(50, 0, 100)
#' v <- sin(x / 20) + cos(y / 30)
#' g <- krige_grid(x, y, v, dk_variogram(0.1, 1, 40), dk_grid(10, 10, 100, 100, 10, 10),
#'                 radius = 60)
#' g
#' image(t(g$estimate[nrow(g$estimate):1, ]))
#' @export
krige_grid <- function(x, y, value, variogram, grid, drift = 0, nclose = 16, radius,
                       threads = NULL) {
  call <- sys.call()
  check_records(variogram, grid)
  r <- .dk_call(C_krige_grid, as_number(x), as_number(y), as_number(value),
                unclass(variogram), unclass(grid), as_number(drift), as_number(nclose),
                as_number(radius), as_number(threads), call = call)
  nodes <- dk_grid_nodes(grid)
  result <- structure(list(estimate = r$estimate, variance = r$variance, x = nodes$x,
                           y = nodes$y, warnings = r$warnings, grid = grid),
                      class = "dk_grid_result")
  if (!is.null(r$failure)) stop(.dk_failure(r$failure, result, call))
  result
}

#' @export
print.dk_grid_result <- function(x, ...) {
  n <- sum(!is.na(x$estimate))
  cat(sprintf("<dk_grid_result> %d x %d nodes, %d estimated", nrow(x$estimate),
              ncol(x$estimate), n))
  if (n > 0)
    cat(sprintf("; estimate %s to %s", format(min(x$estimate, na.rm = TRUE), digits = 6),
                format(max(x$estimate, na.rm = TRUE), digits = 6)))
  cat("\n")
  if (length(x$warnings)) cat(sprintf("%d warnings, the first: %s\n", length(x$warnings),
                                      x$warnings[[1]]))
  invisible(x)
}

#' Cross-validation of the data
#'
#' Estimates each datum from the others, exactly as `driftkrig` does for a
#' cross-validation deck (mode 1).
#'
#' @inheritParams krige_grid
#' @param x The data's x, or an sf POINT table or a data.frame with columns
#'   `x` and `y` (then `y` is not given and `value` names or holds the values).
#' @param y The data's y (not given with a table).
#' @param value The values, or with a table the name of its value column.
#' @return A data.frame with columns `x, y, value, estimate, error,
#'   jackknife, variance` (NA where not estimated) and attributes
#'   `statistics` (the report's six summary statistics: `mean_error`,
#'   `mean_squared_error`, `mean_variance`, `error_variance`,
#'   `jackknife_mean`, `jackknife_variance`), `warnings` and, for a table
#'   whose coordinates needed one, `origin` (see [krige_raster()]; the
#'   columns `x` and `y` are then the original coordinates).
#'   Failures signal conditions as [krige_grid()] does.
#' @examples
#' set.seed(2)
#' x <- runif(40, 0, 100); y <- runif(40, 0, 100)
#' cv <- cross_validate(x, y, x / 10 + rnorm(40), dk_variogram(0.2, 1, 50), radius = 80)
#' head(cv)
#' attr(cv, "statistics")
#' @export
cross_validate <- function(x, y, value, variogram, drift = 0, nclose = 16, radius,
                           threads = NULL) {
  call <- sys.call()
  d <- data_of(x, if (missing(y)) NULL else y, value, missing(y), call)
  check_records(variogram)
  r <- .dk_call(C_cross_validate, as_number(d$x), as_number(d$y), as_number(d$value),
                unclass(variogram), as_number(drift), as_number(nclose), as_number(radius),
                as_number(threads), call = call)
  df <- data.frame(x = as.double(d$shown_x), y = as.double(d$shown_y),
                   value = as.double(d$value), estimate = r$estimate, error = r$error,
                   jackknife = r$jackknife, variance = r$variance)
  attr(df, "statistics") <- r$summary
  attr(df, "warnings") <- r$warnings
  if (!is.null(d$origin) && d$origin$needed)
    attr(df, "origin") <- c(x = d$origin$x, y = d$origin$y)
  if (!is.null(r$failure)) stop(.dk_failure(r$failure, df, call))
  df
}

# The data as vectors or as a table of points (sf or data.frame with x and
# y, `value` naming or holding the values): `x`, `y` as the engine takes
# them (less the origin a table's coordinates need), `value`, `origin`
# (NULL for vectors) and `shown_x`, `shown_y`, the coordinates as given.
data_of <- function(x, y, value, y_missing, call) {
  if (!is.data.frame(x))
    return(list(x = x, y = y, value = value, origin = NULL, shown_x = x, shown_y = y))
  if (!y_missing) stop("y: not given with a table of points", call. = FALSE)
  p <- points_of(x, value, call)
  o <- p$origin
  list(x = p$x - o$x, y = p$y - o$y, value = p$value, origin = o, shown_x = p$x,
       shown_y = p$y)
}

check_records <- function(variogram, grid = NULL) {
  if (!inherits(variogram, "dk_variogram"))
    stop("variogram must come from dk_variogram()", call. = FALSE)
  if (!is.null(grid) && !inherits(grid, "dk_grid"))
    stop("grid must come from dk_grid()", call. = FALSE)
}
