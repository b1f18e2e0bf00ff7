test_that("a failed run signals its kind with the report, the point and the partial result", {
  # Duplicated data without a nugget: an estimate's variance of 0 makes the
  # jackknife term divide by zero.
  x <- c(0, 0, 10, 20, 30, 10)
  y <- c(0, 0, 10, 0, 20, 30)
  e <- tryCatch(cross_validate(x, y, 1:6, dk_variogram(0, 1, 100), nclose = 3, radius = 100),
                error = function(e) e)
  expect_identical(class(e), c("driftkrig_division_by_zero", "driftkrig_error", "error",
                               "condition"))
  expect_identical(conditionMessage(e),
                   "run-time error M6103: MATH\n- floating-point error: divide by 0")
  expect_match(e$report, "\r\n", fixed = TRUE)
  expect_equal(e$point, 1)
  expect_s3_class(e$result, "data.frame")
  expect_true(all(is.na(e$result$estimate)))
  expect_equal(e$exit_status, 131)
})

test_that("a grid failing midway keeps the nodes before it", {
  set.seed(7)
  x <- runif(300, 0, 100); y <- runif(300, 0, 100); v <- sin(x / 10)
  v[x > 70 & y > 70] <- 3.4e38
  e <- tryCatch(krige_grid(x, y, v, dk_variogram(0.1, 1, 30), dk_grid(40, 40, 100, 100, 2.5, 2.5),
                           nclose = 8, radius = 15), error = function(e) e)
  expect_s3_class(e, "driftkrig_float_overflow")
  est <- as.vector(t(e$result$estimate))
  k <- e$point
  expect_gt(k, 1)
  expect_false(all(is.na(est[seq_len(k - 1)])))
  expect_true(all(is.na(est[k:length(est)])))
})

test_that("a failure after the points has no point and keeps the result", {
  e <- tryCatch(cross_validate(0, 0, 1, dk_variogram(0.1, 1, 30), radius = 20),
                error = function(e) e)
  expect_s3_class(e, "driftkrig_invalid_operation")
  expect_null(e$point)
  expect_equal(nrow(e$result), 1)
})

test_that("an unreadable deck signals the reader's line", {
  deck <- tempfile()
  writeLines(c("title", "1", "1 x 3 4 5"), deck)
  e <- tryCatch(read_deck(deck), error = function(e) e)
  expect_s3_class(e, "driftkrig_deck_error")
  expect_match(conditionMessage(e), "run-time error F610")
})
