#' Experimental variograms, as driftkrig-variogram computes them
#'
#' @inheritParams krige_grid
#' @param drift The values are detrended as the companion does for the
#'   deck's drift order (0: less their mean; 1 to 3: residuals of a
#'   polynomial trend).
#' @param raw The values as they are, not detrended.
#' @param cutoff,width The lags (by default a third of the bounding box's
#'   diagonal, in 15 lags).
#' @param directions Degrees counterclockwise from the x axis (default 0, 45,
#'   90, 135).
#' @param tolerance Half the angular width of a direction (default 22.5).
#' @return A data.frame of lags (`direction`, `angle`, `pairs`, `distance`,
#'   `semivariance`, `hx`, `hy`), the omnidirectional variogram first
#'   (direction "all"), with attributes `cutoff`, `width`, `tolerance` and
#'   `note` (how the values were detrended).
#' @examples
#' set.seed(4)
#' x <- runif(200, 0, 100); y <- runif(200, 0, 100)
#' ev <- experimental_variogram(x, y, sin(x / 15) + rnorm(200, sd = 0.1))
#' head(ev)
#' @export
experimental_variogram <- function(x, y, value, drift = 0, raw = FALSE, cutoff = NULL,
                                   width = NULL, directions = NULL, tolerance = NULL,
                                   threads = NULL) {
  a <- .dk_call(C_analyse_variogram, as_number(x), as_number(y), as_number(value),
                as_number(drift), raw, as_number(cutoff), as_number(width),
                as_number(directions), as_number(tolerance), TRUE, as_number(threads))
  df <- do.call(rbind, c(list(a$all), a$directions))
  rownames(df) <- NULL
  attr(df, "cutoff") <- a$cutoff
  attr(df, "width") <- a$width
  attr(df, "tolerance") <- a$tolerance
  attr(df, "note") <- a$note
  df
}

#' The variogram model fitted as driftkrig-variogram fits it
#'
#' @inheritParams experimental_variogram
#' @param isotropic Fit RATIO 1 and ANGLE 0 only.
#' @return A [dk_variogram()]: the fitted model rounded to float32, as the
#'   companion writes it into a deck, with attribute `fit` (`wss`,
#'   `converged`, `pure_nugget`, ... and the unrounded `model`).
#' @examples
#' set.seed(5)
#' x <- runif(200, 0, 100); y <- runif(200, 0, 100)
#' fit_variogram(x, y, sin(x / 15) + rnorm(200, sd = 0.1))
#' @export
fit_variogram <- function(x, y, value, drift = 0, raw = FALSE, cutoff = NULL, width = NULL,
                          directions = NULL, tolerance = NULL, isotropic = FALSE,
                          threads = NULL) {
  a <- .dk_call(C_analyse_variogram, as_number(x), as_number(y), as_number(value),
                as_number(drift), raw, as_number(cutoff), as_number(width),
                as_number(directions), as_number(tolerance), isotropic, as_number(threads))
  m <- a$model
  v <- dk_variogram(m[["nugget"]], m[["sill"]], m[["range"]], m[["angle"]], m[["ratio"]])
  attr(v, "fit") <- c(a$fit, list(model = m))
  v
}

# choose_model(): the model chooser of driftkrig-variogram (the candidates
# cross-validated, one kept, with the reasons), wrapped here as
# fit_variogram() wraps the fit, once the chooser's C++ entry exists: an
# entry in r_variogram.cpp beside analyse_variogram, registered in
# r_init.cpp, returning the kept dk_variogram with the candidates' table.
