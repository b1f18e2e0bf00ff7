# The model chooser: the companion's choice on the same data, a kept model
# that krige_grid and krige_raster run with, and refusals naming the argument.

skip_if(!"C_choose_model" %in% names(getDLLRegisteredRoutines("driftkrig")$.Call),
        "built without the variogram companion's library")

# Data float32 holds exactly (few binary digits), so that a deck written
# from them reads back the same numbers.
choice_data <- function(n = 150, seed = 3) {
  set.seed(seed)
  x <- round(runif(n, 0, 100) * 64) / 64
  y <- round(runif(n, 0, 100) * 64) / 64
  z <- round((x / 20 + sin(x / 15) * cos(y / 25) + rnorm(n, sd = 0.2)) * 4096) / 4096
  list(x = x, y = y, z = z)
}

# A number of the companion's text rounded to float32, as a deck holds it.
as_float <- function(text) dk_variogram(0, 0, as.numeric(text))[["range"]]

test_that("the kept candidate is driftkrig-variogram's, float for float", {
  bin <- Sys.getenv("DRIFTKRIG_VARIOGRAM_BIN")
  if (!nzchar(bin)) skip("DRIFTKRIG_VARIOGRAM_BIN not set (run through ctest)")
  d <- choice_data()
  dir <- withr_tempdir()
  deck <- file.path(dir, "deck.dat")
  # The deck's own search finds no neighbour, so its model cannot be kept.
  writeLines(c("1", "0.1 1.0 30 0 1", "8 0.001", "0",
               sprintf("%.17g %.17g %.17g", d$z, d$y, d$x)), deck)
  out <- system2(bin, deck, stdout = TRUE)
  at <- function(title) strsplit(out[which(out == title) + 1], " ")[[1]]
  record <- at("Variogram record (NUGGET SILL RANGE ANGLE RATIO):")
  search <- at("Search record (NCLOSE RADIUS):")
  m <- choose_model(d$x, d$y, d$z)
  expect_s3_class(m, "dk_model_choice")
  expect_identical(unclass(m$variogram), unclass(do.call(dk_variogram, as.list(as.numeric(record)))))
  expect_identical(m$nclose, as.integer(search[1]))
  expect_identical(m$radius, as_float(search[2]))
  expect_identical(m$drift, as.integer(at("Drift order (ISTAT):")))
  # The table's kept row is the choice, within the noise margin of the best.
  kept <- m$table[m$table$kept, ]
  expect_equal(nrow(kept), 1)
  expect_identical(unname(unlist(kept[c("nugget", "sill", "range", "angle", "ratio")])),
                   unname(unclass(m$variogram)))
  expect_identical(c(kept$drift, kept$nclose), c(m$drift, m$nclose))
  expect_identical(kept$radius, m$radius)
  expect_true(grepl(kept$model, m$why, fixed = TRUE))
  expect_lte(kept$common_mse, min(m$table$common_mse[m$table$eligible]) * 1.02)
  expect_identical(names(m$table),
                   c("drift", "model", "nugget", "sill", "range", "angle", "ratio", "nclose",
                     "radius", "estimated", "me", "mse", "msse", "common_mse", "eligible",
                     "kept", "wss", "failure"))
  expect_output(print(m), "<dk_model_choice> drift")
})

test_that("krige_grid and krige_raster run with the kept model; a table gives the vectors' choice", {
  d <- choice_data(n = 60, seed = 8)
  m <- choose_model(d$x, d$y, d$z, drift = 1, isotropic = TRUE, threads = 1)
  expect_true(all(m$table$drift == 1))
  expect_false(any(m$table$model == "anisotropic"))
  g <- krige_grid(d$x, d$y, d$z, m$variogram, dk_grid(5, 5, 90, 90, 16, 16), drift = m$drift,
                  nclose = m$nclose, radius = m$radius)
  expect_equal(sum(is.na(g$estimate)), 0)
  df <- data.frame(x = d$x, y = d$y, z = d$z)
  expect_identical(choose_model(df, value = "z", drift = 1, isotropic = TRUE), m)
  skip_if_not_installed("sf")
  skip_if_not_installed("terra")
  # Far from the origin the chooser works, as krige_raster does, from one.
  pts <- sf::st_as_sf(data.frame(x = d$x + 6.5e6, y = d$y + 4.2e6, z = d$z),
                      coords = c("x", "y"), crs = 32631)
  mf <- choose_model(pts, value = "z", drift = 1, isotropic = TRUE)
  o <- mf$origin
  expect_identical(unname(o), c(floor(min(d$x)) + 6.5e6, floor(min(d$y)) + 4.2e6))
  shifted <- choose_model(d$x + 6.5e6 - o[["x"]], d$y + 4.2e6 - o[["y"]], d$z, drift = 1,
                          isotropic = TRUE)
  mf$origin <- NULL
  expect_identical(mf, shifted)
  tmpl <- terra::rast(nrows = 5, ncols = 5, xmin = 6.5e6, xmax = 6.5e6 + 100, ymin = 4.2e6,
                      ymax = 4.2e6 + 100, crs = "EPSG:32631")
  r <- krige_raster(pts, "z", tmpl, shifted$variogram, drift = shifted$drift,
                    nclose = shifted$nclose, radius = shifted$radius)
  expect_equal(sum(is.na(terra::values(r$estimate))), 0)
})

test_that("bad arguments stop naming the argument", {
  d <- choice_data(n = 30)
  cases <- list(
    list(quote(choose_model(d$x, d$y, d$z, drift = 4)), "drift must be 0 to 3"),
    list(quote(choose_model(d$x, d$y, d$z, drift = 0.5)), "drift = 0.5 is not a whole number"),
    list(quote(choose_model(d$x, d$y, d$z, drift = 2, nclose = 6)), "nclose must be above"),
    list(quote(choose_model(d$x, d$y, d$z, nclose = 31)), "nclose must be above"),
    list(quote(choose_model(d$x, d$y, d$z, isotropic = NA)), "isotropic must be TRUE or FALSE"),
    list(quote(choose_model(d$x, d$y, d$z, threads = 0)), "threads = 0 is below 1"),
    list(quote(choose_model(d$x, d$y[-1], d$z)), "x, y and value must have one length"),
    list(quote(choose_model(d$x[1:5], d$y[1:5], d$z[1:5])), "at least 10"),
    list(quote(choose_model(rep(1, 12), rep(2, 12), 1:12)), "all data at one place"),
    list(quote(choose_model(data.frame(x = d$x, y = d$y), d$y, "z")), "y: not given"),
    list(quote(choose_model(data.frame(x = d$x, y = d$y), value = "z")), "value: no column z"))
  for (c in cases) expect_error(eval(c[[1]]), c[[2]], info = deparse(c[[1]]))
  expect_error(choose_model(d$x, d$y, d$z, drift = 4), class = "simpleError")
  e <- tryCatch(choose_model(d$x, d$y, d$z, drift = 4), error = identity)
  expect_identical(conditionCall(e)[[1]], quote(choose_model))
})
