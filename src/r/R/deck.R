#' Read a deck with the program's own reader
#'
#' @param path The deck's file name.
#' @return An object of class `dk_deck`: `path`, `mode` (1 cross-validation,
#'   2 grid), `variogram` ([dk_variogram()]), `grid` ([dk_grid()], grid decks
#'   only), `nclose`, `radius`, `drift`, `nmin` (as the program derives
#'   them), the data `x`, `y`, `value` (float32 values) and `origin` (from
#'   the note of `driftkrig-deck --origin`, else 0, 0). A deck the program
#'   cannot read signals a condition of class
#'   `c("driftkrig_deck_error", "error", "condition")` with the reader's line.
#' @examples
#' deck <- tempfile(fileext = ".dat")
#' writeLines(c("1", "0.1 1 50 0 1", "8 80", "0",
#'              "1 10 10", "2 70 20", "3 40 60", "4 90 90", "2.5 50 50"), deck)
#' d <- read_deck(deck)
#' d
#' run_deck(d)
#' @export
read_deck <- function(path) {
  if (!is.character(path) || length(path) != 1 || is.na(path))
    stop("path must be one file name", call. = FALSE)
  d <- .dk_call(C_read_deck, path.expand(path))
  if (!is.null(d$error))
    stop(structure(class = c("driftkrig_deck_error", "error", "condition"),
                   list(message = d$error, call = sys.call())))
  d$variogram <- structure(d$variogram, class = "dk_variogram")
  if (!is.null(d$grid)) d$grid <- structure(d$grid, class = "dk_grid")
  names(d$origin) <- c("x", "y")
  structure(d, class = "dk_deck")
}

#' Run a deck's estimation
#'
#' @param deck A [read_deck()] result.
#' @param threads The engine's threads; `NULL`: every CPU.
#' @return For a grid deck (mode 2) the [krige_grid()] result, for a
#'   cross-validation deck (mode 1) the [cross_validate()] table.
#' @examples
#' deck <- tempfile(fileext = ".dat")
#' writeLines(c("2", "0 1 50 0 1", "8 80", "0", "2 3 100 100 40 30",
#'              "1 10 10", "2 70 20", "3 40 60", "4 90 90"), deck)
#' run_deck(read_deck(deck))$estimate
#' @export
run_deck <- function(deck, threads = NULL) {
  if (!inherits(deck, "dk_deck")) stop("deck must come from read_deck()", call. = FALSE)
  call <- sys.call()
  relay <- function(e) {
    e$call <- call
    stop(e)
  }
  if (deck$mode == 2)
    return(tryCatch(krige_grid(deck$x, deck$y, deck$value, deck$variogram, deck$grid,
                               drift = deck$drift, nclose = deck$nclose, radius = deck$radius,
                               threads = threads), error = relay))
  if (deck$mode == 1)
    return(tryCatch(cross_validate(deck$x, deck$y, deck$value, deck$variogram,
                                   drift = deck$drift, nclose = deck$nclose,
                                   radius = deck$radius, threads = threads), error = relay))
  stop(sprintf("deck: mode (IOPT) %d is neither 1 (cross-validation) nor 2 (grid)",
               as.integer(deck$mode)), call. = FALSE)
}

#' @export
print.dk_deck <- function(x, ...) {
  cat(sprintf("<dk_deck> %s: %s, %d data, drift %d, nclose %d, radius %s\n", x$path,
              switch(as.character(x$mode), "1" = "cross-validation", "2" = "grid",
                     paste("mode", x$mode)),
              length(x$x), as.integer(x$drift), as.integer(x$nclose),
              format(x$radius, digits = 9)))
  print(x$variogram)
  if (!is.null(x$grid)) print(x$grid)
  invisible(x)
}
