skip_if_not_installed("sf")
skip_if_not_installed("terra")

vg <- dk_variogram(0.05, 1, 40)

make_points <- function(n = 60, x0 = 0, y0 = 0) {
  set.seed(21)
  d <- data.frame(x = x0 + runif(n, 0, 100), y = y0 + runif(n, 0, 100))
  d$z <- (d$x - x0) / 50 + sin((d$y - y0) / 15)
  d
}

test_that("krige_raster gives krige_grid's floats on the template's cells, in the points' CRS", {
  d <- make_points()
  pts <- sf::st_as_sf(d, coords = c("x", "y"), crs = 32631)
  tmpl <- terra::rast(nrows = 8, ncols = 10, xmin = 0, xmax = 100, ymin = 20, ymax = 100,
                      crs = "EPSG:4326")
  r <- krige_raster(pts, "z", tmpl, vg, radius = 50)
  expect_equal(names(r), c("estimate", "variance"))
  expect_true(sf::st_crs(terra::crs(r)) == sf::st_crs(32631))
  expect_equal(unname(attr(r, "driftkrig_origin")), c(0, 0))
  g <- krige_grid(d$x, d$y, d$z, vg, dk_grid(8, 10, 100, 100, 10, 10), radius = 50)
  m <- terra::as.matrix(r$estimate, wide = TRUE)
  expect_identical(unname(m), g$estimate)
  # The same from a data.frame with x and y, the value given as a vector.
  r2 <- krige_raster(d, d$z, tmpl, vg, radius = 50)
  expect_identical(terra::values(r2), terra::values(r))
  expect_true(sf::st_crs(terra::crs(r2)) == sf::st_crs(terra::crs(tmpl)))
})

test_that("coordinates that float32 holds too coarsely are taken from an origin", {
  d <- make_points(x0 = 6.5e6, y0 = 4.2e6)
  tmpl <- terra::rast(nrows = 5, ncols = 5, xmin = 6.5e6, xmax = 6.5e6 + 100,
                      ymin = 4.2e6, ymax = 4.2e6 + 100, crs = "")
  r <- krige_raster(d, "z", tmpl, vg, radius = 50)
  o <- attr(r, "driftkrig_origin")
  expect_equal(unname(o), c(floor(min(d$x)), floor(min(d$y))))
  g <- krige_grid(d$x - o[["x"]], d$y - o[["y"]], d$z, vg,
                  dk_grid(5, 5, 4.2e6 + 100 - o[["y"]], 6.5e6 + 100 - o[["x"]], 20, 20),
                  radius = 50)
  expect_identical(unname(terra::as.matrix(r$estimate, wide = TRUE)), g$estimate)
  cv <- cross_validate(d, value = "z", variogram = vg, radius = 50)
  expect_equal(attr(cv, "origin"), o)
  expect_identical(cv$x, d$x)
  ref <- cross_validate(d$x - o[["x"]], d$y - o[["y"]], d$z, vg, radius = 50)
  expect_identical(cv$estimate, ref$estimate)
})

test_that("non-point geometries and rotated templates are refused, naming the argument", {
  line <- sf::st_sf(z = 1:2, geometry = sf::st_sfc(sf::st_point(c(0, 0)),
                                                  sf::st_linestring(rbind(c(0, 0), c(1, 1)))))
  tmpl <- terra::rast(nrows = 2, ncols = 2, xmin = 0, xmax = 2, ymin = 0, ymax = 2, crs = "")
  expect_error(krige_raster(line, "z", tmpl, vg, radius = 5), "points: row 2 has LINESTRING")
  expect_error(cross_validate(line, value = "z", variogram = vg, radius = 5), "points: row 2")
  expect_error(krige_raster(data.frame(a = 1), "z", tmpl, vg, radius = 5), "points: a data.frame")
  expect_error(krige_raster(make_points(), "nope", tmpl, vg, radius = 5), "value: no column nope")
  vrt <- tempfile(fileext = ".vrt")
  writeLines(c('<VRTDataset rasterXSize="4" rasterYSize="4">',
               '  <GeoTransform>0, 1, 0.5, 10, 0.5, -1</GeoTransform>',
               '  <VRTRasterBand dataType="Float32" band="1"/>', '</VRTDataset>'), vrt)
  rot <- suppressWarnings(terra::rast(vrt))
  expect_error(krige_raster(make_points(), "z", rot, vg, radius = 5), "template is rotated")
  expect_error(dk_grid(rot), "template is rotated")
})

test_that("dk_grid takes a raster's cell centres", {
  tmpl <- terra::rast(nrows = 4, ncols = 6, xmin = 10, xmax = 70, ymin = 0, ymax = 20, crs = "")
  g <- dk_grid(tmpl)
  expect_equal(unclass(g)[c("nrow", "ncol", "ytop", "xright", "dy", "dx")],
               c(nrow = 4, ncol = 6, ytop = 20, xright = 70, dy = 5, dx = 10))
  n <- dk_grid_nodes(g)
  expect_equal(n$x, terra::xFromCol(tmpl, 1:6))
  expect_equal(n$y, terra::yFromRow(tmpl, 1:4))
})

test_that("the raster's cells lie where the engine estimated them", {
  # Without a nugget kriging is exact: a datum on a cell centre is that
  # cell's estimate, so a flipped or shifted raster shows.
  tmpl <- terra::rast(nrows = 10, ncols = 10, xmin = 0, xmax = 100, ymin = 0, ymax = 100, crs = "")
  d <- data.frame(x = c(15, 85, 45, 25, 75, 55), y = c(85, 15, 45, 65, 75, 25),
                  z = c(10, -3, 4, 7, 1, 2))
  r <- krige_raster(d, "z", tmpl, dk_variogram(0, 1, 60), radius = 200)
  got <- terra::extract(r$estimate, as.matrix(d[, c("x", "y")]))[, 1]
  expect_equal(got, d$z, tolerance = 1e-5)
})
