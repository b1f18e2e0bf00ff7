#' driftkrig: the engine of the batch kriging program, in R
#'
#' Start with [krige_raster()] (an sf point table onto a terra raster),
#' [krige_grid()] and [cross_validate()] on plain vectors, or [read_deck()]
#' and [run_deck()] for the program's decks.
#'
#' @keywords internal
#' @useDynLib driftkrig, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
