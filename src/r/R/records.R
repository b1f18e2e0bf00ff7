#' A spherical variogram in the deck's terms
#'
#' @param nugget,sill,range,angle,ratio The variogram record: the nugget
#'   effect, the total sill, the range along `angle` (degrees counterclockwise
#'   from the x axis), and RATIO (a lag's distance is sqrt(u^2 + ratio v^2),
#'   u along `angle`, v across it).
#' @return An object of class `dk_variogram`: the five numbers rounded to
#'   the nearest float32, as the deck reader rounds them.
#' @export
dk_variogram <- function(nugget, sill, range, angle = 0, ratio = 1) {
  v <- .dk_call(C_variogram_record, as_number(nugget), as_number(sill),
                as_number(range), as_number(angle), as_number(ratio))
  structure(v, class = "dk_variogram")
}

#' @export
print.dk_variogram <- function(x, ...) {
  v <- unclass(x)
  cat(sprintf("<dk_variogram> nugget %s, sill %s, range %s, angle %s, ratio %s\n",
              format(v[["nugget"]], digits = 9), format(v[["sill"]], digits = 9),
              format(v[["range"]], digits = 9), format(v[["angle"]], digits = 9),
              format(v[["ratio"]], digits = 9)))
  invisible(x)
}

#' A regular grid in the deck's terms
#'
#' `ncol` cells of width `dx` left of `xright` and `nrow` cells of height `dy`
#' below `ytop`; the targets are the cells' centres.
#'
#' @param nrow,ncol Rows and columns (a count below 1: no nodes), or for
#'   `nrow` a terra `SpatRaster` whose cell centres become the grid's nodes
#'   (it must not be rotated; the other arguments are then not given).
#' @param ytop,xright The top and right edges of the grid.
#' @param dy,dx The cell height and width.
#' @param ... Unused.
#' @return An object of class `dk_grid` (the six numbers, the coordinates
#'   rounded to float32); [dk_grid_nodes()] gives its nodes' coordinates.
#' @export
dk_grid <- function(nrow, ncol, ytop, xright, dy, dx, ...) {
  if (inherits(nrow, "SpatRaster")) return(grid_of_raster(nrow))
  g <- .dk_call(C_grid_record, as_number(nrow), as_number(ncol), as_number(ytop),
                as_number(xright), as_number(dy), as_number(dx))
  structure(g, class = "dk_grid")
}

#' The nodes of a grid, as the engine computes them
#'
#' @param grid A [dk_grid()].
#' @return A list of `x` (one per column, left to right) and `y` (one per
#'   row, row 1 first): the float32 coordinates the program reports.
#' @export
dk_grid_nodes <- function(grid) {
  stopifnot(inherits(grid, "dk_grid"))
  .dk_call(C_grid_nodes, unclass(grid))
}

#' @export
print.dk_grid <- function(x, ...) {
  g <- unclass(x)
  cat(sprintf("<dk_grid> %d x %d nodes; top %s, right %s, cells %s x %s (dy x dx)\n",
              as.integer(g[["nrow"]]), as.integer(g[["ncol"]]),
              format(g[["ytop"]], digits = 9), format(g[["xright"]], digits = 9),
              format(g[["dy"]], digits = 9), format(g[["dx"]], digits = 9)))
  invisible(x)
}

as_number <- function(v) {
  if (is.numeric(v) || is.logical(v)) storage.mode(v) <- "double"
  v
}

grid_of_raster <- function(r, origin = c(0, 0)) {
  if (!requireNamespace("terra", quietly = TRUE)) stop("template: terra is not installed")
  if (is_rotated(r))
    stop("template is rotated: only north-up rasters have cells on the grid", call. = FALSE)
  e <- as.vector(terra::ext(r))
  res <- terra::res(r)
  dk_grid(terra::nrow(r), terra::ncol(r), e[["ymax"]] - origin[2], e[["xmax"]] - origin[1],
          res[2], res[1])
}

# terra reads a rotated file as if north up (with a warning); GDAL's own
# description of the file's geotransform tells.
is_rotated <- function(r) {
  ns <- asNamespace("terra")
  if (exists("is.rotated", ns)) return(isTRUE(any(get("is.rotated", ns)(r))))
  files <- terra::sources(r)
  files <- files[nzchar(files)]
  if (!length(files) || !requireNamespace("sf", quietly = TRUE)) return(FALSE)
  any(vapply(files, function(f) {
    info <- tryCatch(sf::gdal_utils("info", f, quiet = TRUE), error = function(e) "")
    grepl("GeoTransform =", info, fixed = TRUE)
  }, TRUE))
}
