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

#' The drift order, variogram and search that cross-validate best
#'
#' The model chooser of `driftkrig-variogram` and `driftkrig-deck`: for each
#' drift order (0, 1, 2, and 3 with at least 100 data; or the one given) the
#' pure nugget, the isotropic fit and the anisotropic fit (unless
#' `isotropic`), each with the search the companions suggest for it, and for
#' the best orders those models refined by the cross-validation itself, are
#' cross-validated by the program's engine; of those whose mean squared
#' error is within 2% of the best, the simplest is kept (`why` says which
#' and why).
#'
#' @inheritParams cross_validate
#' @param drift Fix the drift order (0 to 3); `NULL`: choose it.
#' @param nclose Fix NCLOSE for every candidate (above `drift^2 + 2`, at
#'   most 30); `NULL`: the suggested search's.
#' @param isotropic No anisotropic candidates.
#' @return A list of class `dk_model_choice`: `variogram` (the kept
#'   [dk_variogram()]), `drift`, `nclose` and `radius` (float32, as a deck
#'   holds it) to give [krige_grid()], [krige_raster()] or
#'   [cross_validate()]; `table`, a data.frame with one row per candidate
#'   (`drift`, `model`, `nugget`, `sill`, `range`, `angle`, `ratio`,
#'   `nclose`, `radius`, `estimated`, `me`, `mse`, `msse`, `common_mse` (NA
#'   where not eligible), `eligible`, `kept`, `wss`, `failure`); `why`, the
#'   sentence naming the kept candidate; `cross_validated`, the data
#'   estimated per candidate (every `step`-th datum); and for a table whose
#'   coordinates needed one, `origin` (see [krige_raster()]).
#' @examples
#' set.seed(6)
#' x <- runif(120, 0, 100); y <- runif(120, 0, 100)
#' z <- x / 25 + sin(y / 12) + rnorm(120, sd = 0.1)
#' m <- choose_model(x, y, z, threads = 2)
#' m
#' m$table[, c("drift", "model", "common_mse", "kept")]
#' g <- krige_grid(x, y, z, m$variogram, dk_grid(10, 10, 95, 95, 10, 10), drift = m$drift,
#'                 nclose = m$nclose, radius = m$radius, threads = 2)
#' @export
choose_model <- function(x, y, value, drift = NULL, nclose = NULL, isotropic = FALSE,
                         threads = NULL) {
  call <- sys.call()
  d <- data_of(x, if (missing(y)) NULL else y, value, missing(y), call)
  r <- .dk_call(C_choose_model, as_number(d$x), as_number(d$y), as_number(d$value),
                as_number(drift), as_number(nclose), isotropic, as_number(threads),
                call = call)
  m <- r$model
  v <- dk_variogram(m[["nugget"]], m[["sill"]], m[["range"]], m[["angle"]], m[["ratio"]])
  out <- list(variogram = v, drift = r$drift, nclose = r$nclose, radius = r$radius,
              table = r$table, why = r$why, cross_validated = r$cross_validated,
              step = r$step)
  if (!is.null(d$origin) && d$origin$needed) out$origin <- c(x = d$origin$x, y = d$origin$y)
  structure(out, class = "dk_model_choice")
}

#' @export
print.dk_model_choice <- function(x, ...) {
  cat(sprintf("<dk_model_choice> drift %d, NCLOSE %d, RADIUS %s; %d candidates over %d data\n",
              x$drift, x$nclose, format(x$radius, digits = 9), nrow(x$table),
              x$cross_validated))
  print(x$variogram)
  cat(x$why, "\n", sep = "")
  invisible(x)
}
