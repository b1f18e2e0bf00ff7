vg <- dk_variogram(0.1, 1, 30)
g <- dk_grid(3, 3, 30, 30, 10, 10)
xs <- c(1, 12, 25, 7, 18)
ys <- c(3, 20, 8, 27, 14)
vs <- c(1, 2, 3, 4, 5)

test_that("bad input stops with a message naming the argument", {
  cases <- list(
    list(quote(krige_grid(c(1, NA, 3, 4, 5), ys, vs, vg, g, radius = 10)), "x\\[2\\] is NA"),
    list(quote(krige_grid(xs, c(1, NaN, 3, 4, 5), vs, vg, g, radius = 10)), "y\\[2\\] is NaN"),
    list(quote(krige_grid(xs, ys, c(1, 2, Inf, 4, 5), vg, g, radius = 10)), "value\\[3\\] is inf"),
    list(quote(krige_grid(xs, ys, c(1, 2, 3, 4, 1e39), vg, g, radius = 10)),
         "value\\[5\\] = .* beyond the float32 range"),
    list(quote(krige_grid(xs, ys[-1], vs, vg, g, radius = 10)), "x, y and value must have one length"),
    list(quote(krige_grid(xs, ys, vs, vg, g, radius = -1)), "radius = -1.0 is negative"),
    list(quote(krige_grid(xs, ys, vs, vg, g, nclose = 31, radius = 10)), "nclose = 31 is above the limit"),
    list(quote(krige_grid(xs, ys, vs, vg, g, nclose = 0, radius = 10)), "nclose = 0 is below 1"),
    list(quote(krige_grid(xs, ys, vs, vg, g, drift = 7, radius = 10)), "drift = 7 needs more than"),
    list(quote(krige_grid(xs, ys, vs, vg, g, radius = NA_real_)), "radius is NA"),
    list(quote(krige_grid(xs, ys, vs, vg, g, radius = 10, threads = 0)), "threads = 0 is below 1"),
    list(quote(krige_grid(letters[1:5], ys, vs, vg, g, radius = 10)), "x must be a numeric vector"),
    list(quote(krige_grid(xs, ys, vs, list(), g, radius = 10)), "variogram must come from"),
    list(quote(cross_validate(xs, ys, vs, vg, radius = c(1, 2))), "radius must be one number"),
    list(quote(dk_variogram(1, 2, 3, 0, Inf)), "ratio is inf"),
    list(quote(dk_variogram(1, 2, 1e40)), "range = 1e\\+40 is beyond the float32 range"),
    list(quote(dk_grid(2^32, 3, 1, 1, 1, 1)), "nrow = 4294967296 does not fit in 32 bits"),
    list(quote(dk_grid(2.5, 3, 1, 1, 1, 1)), "nrow = 2.5 is not a whole number"),
    list(quote(krige_grid(xs, ys, vs, vg, dk_grid(2147483647, 2147483647, 1, 1, 1, 1),
                          radius = 10)), "grid has 2147483647 x 2147483647 nodes, too many"),
    list(quote(report_grid_lines(1e10, 1, 1, 1, 1, 1)), "row must hold whole numbers"))
  for (c in cases) expect_error(eval(c[[1]]), c[[2]], info = deparse(c[[1]]))
})

test_that("whole numbers in any numeric type and integers are taken", {
  a <- krige_grid(as.integer(xs), ys, vs, vg, g, nclose = 4L, radius = 30L)
  b <- krige_grid(xs, ys, vs, vg, g, nclose = 4, radius = 30)
  expect_identical(a, b)
})

test_that("random input never crashes R: results or errors only", {
  set.seed(11)
  number <- function() {
    if (runif(1) < 0.9) return(if (runif(1) < 0.5) runif(1, 0, 50) else round(runif(1, -2, 40)))
    switch(sample(4, 1), NA_real_, NaN, Inf * sample(c(-1, 1), 1), 1e39)
  }
  values <- function(n) {
    v <- runif(n, -10, 60)
    if (n > 0 && runif(1) < 0.3) v[sample(n, 1)] <- number()
    v
  }
  outcomes <- character()
  for (k in 1:300) {
    n <- sample(0:30, 1)
    out <- tryCatch({
      v <- dk_variogram(number(), number(), number(), number(), number())
      gr <- dk_grid(sample(-2:8, 1), sample(-2:8, 1), number(), number(), number(), number())
      if (runif(1) < 0.5)
        krige_grid(values(n), values(n), values(if (runif(1) < 0.9) n else n + 1), v, gr,
                   drift = sample(0:3, 1), nclose = sample(0:35, 1), radius = number(),
                   threads = sample(list(NULL, 1, 2), 1)[[1]])
      else
        cross_validate(values(n), values(n), values(n), v, drift = sample(0:3, 1),
                       nclose = sample(0:35, 1), radius = number())
      "result"
    }, driftkrig_error = function(e) "failure", error = function(e) "refused")
    outcomes <- c(outcomes, out)
  }
  expect_true(all(outcomes %in% c("result", "failure", "refused")))
  expect_true("result" %in% outcomes)
  expect_true("refused" %in% outcomes)
})
