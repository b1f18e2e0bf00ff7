#' Kriging from an sf point table onto a terra raster
#'
#' Estimates on the cell centres of `template` from the points, as
#' [krige_grid()] does, and returns the estimates as a raster.
#'
#' Where float32 would hold the points' coordinates too coarsely for their
#' closest spacing (as `driftkrig-deck` finds it), the coordinates given to
#' the engine are taken relative to the points' lower-left corner in whole
#' units, as `driftkrig-deck --origin auto` writes them; the raster is in the
#' original coordinates either way, and its attribute `driftkrig_origin`
#' says which origin the engine worked from (`c(x = 0, y = 0)`: none).
#'
#' @param points An sf table of POINT geometries, or a data.frame with
#'   columns `x` and `y`.
#' @param value The name of the value column, or a numeric vector of one
#'   value per point.
#' @param template A terra `SpatRaster` (north up, not rotated) whose cells
#'   are estimated.
#' @inheritParams krige_grid
#' @return A `SpatRaster` with layers `estimate` and `variance` on the
#'   template's cells (NA where not estimated), in the points' CRS (an sf
#'   table's; the template's for a data.frame), with attributes
#'   `driftkrig_origin` and `driftkrig_warnings`.
#' @examples
#' if (requireNamespace("terra", quietly = TRUE)) {
#'   set.seed(3)
#'   pts <- data.frame(x = runif(60, 0, 100), y = runif(60, 0, 100))
#'   pts$z <- pts$x / 50 + sin(pts$y / 15)
#'   tmpl <- terra::rast(nrows = 20, ncols = 20, xmin = 0, xmax = 100, ymin = 0, ymax = 100,
#'                       crs = "")
#'   r <- krige_raster(pts, "z", tmpl, dk_variogram(0.05, 1, 40), radius = 50)
#'   terra::plot(r$estimate)
#' }
#' @export
krige_raster <- function(points, value, template, variogram, drift = 0, nclose = 16, radius,
                         threads = NULL) {
  call <- sys.call()
  if (!requireNamespace("terra", quietly = TRUE)) stop("krige_raster() needs terra")
  if (!inherits(template, "SpatRaster"))
    stop("template must be a terra SpatRaster", call. = FALSE)
  p <- points_of(points, value)
  o <- p$origin
  grid <- grid_of_raster(template, c(o$x, o$y))
  r <- tryCatch(krige_grid(p$x - o$x, p$y - o$y, p$value, variogram, grid, drift = drift,
                           nclose = nclose, radius = radius, threads = threads),
                error = function(e) {
                  e$call <- call
                  stop(e)
                })
  out <- terra::rast(template, nlyrs = 2)
  names(out) <- c("estimate", "variance")
  terra::values(out) <- cbind(as.vector(t(r$estimate)), as.vector(t(r$variance)))
  if (!is.null(p$crs)) terra::crs(out) <- p$crs
  attr(out, "driftkrig_origin") <- c(x = o$x, y = o$y)
  attr(out, "driftkrig_warnings") <- r$warnings
  out
}

# The coordinates, values, CRS and origin of an sf POINT table or a
# data.frame with x and y.
points_of <- function(points, value, call = sys.call(-1L)) {
  crs <- NULL
  if (inherits(points, "sf")) {
    if (!requireNamespace("sf", quietly = TRUE)) stop("points: sf is not installed")
    types <- as.character(sf::st_geometry_type(points, by_geometry = TRUE))
    bad <- which(types != "POINT")
    if (length(bad))
      stop(sprintf("points: row %d has %s geometry: only POINT geometries are kriged",
                   bad[1], types[bad[1]]), call. = FALSE)
    xy <- sf::st_coordinates(points)
    if (nrow(xy) != nrow(points))
      stop("points: empty POINT geometries have no coordinates", call. = FALSE)
    x <- unname(xy[, 1])
    y <- unname(xy[, 2])
    if (!is.na(sf::st_crs(points))) crs <- sf::st_crs(points)$wkt
    table <- sf::st_drop_geometry(points)
  } else if (is.data.frame(points)) {
    if (!all(c("x", "y") %in% names(points)))
      stop("points: a data.frame needs columns x and y", call. = FALSE)
    x <- points$x
    y <- points$y
    table <- points
  } else {
    stop("points must be an sf POINT table or a data.frame with x and y", call. = FALSE)
  }
  if (is.character(value) && length(value) == 1) {
    if (!value %in% names(table)) stop(sprintf("value: no column %s in points", value),
                                       call. = FALSE)
    value <- table[[value]]
  }
  if (!is.numeric(x) || !is.numeric(y)) stop("points: x and y must be numeric", call. = FALSE)
  if (!is.numeric(value)) stop("value must be numeric or name a numeric column", call. = FALSE)
  x <- as.double(x)
  y <- as.double(y)
  origin <- .dk_call(C_coordinate_origin, x, y, call = call)
  list(x = x, y = y, value = as.double(value), crs = crs, origin = origin)
}
