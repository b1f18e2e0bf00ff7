# Ctrl-C during a run: an Rscript of its own runs a long krige_grid() and is
# sent SIGINT; the run stops within half a second and leaves no thread.
test_that("SIGINT stops a run within half a second, leaving no thread running", {
  skip_on_os("windows")
  rscript <- Sys.getenv("DK_RSCRIPT", file.path(R.home("bin"), "Rscript"))
  dir <- withr_tempdir()
  started <- file.path(dir, "started")
  done <- file.path(dir, "done")
  child <- file.path(dir, "child.R")
  writeLines(c(
    sprintf(".libPaths(c(%s, .libPaths()))", deparse(.libPaths()[1])),
    "library(driftkrig)",
    "threads <- function() length(list.files('/proc/self/task'))",
    "set.seed(1); x <- runif(2000, 0, 1000); y <- runif(2000, 0, 1000)",
    "before <- threads()",
    sprintf("file.create(%s)", deparse(started)),
    "t <- tryCatch({krige_grid(x, y, sin(x / 50), dk_variogram(0.1, 1, 200),",
    "  dk_grid(3000, 3000, 1000, 1000, 1/3, 1/3), nclose = 30, radius = 300); NA},",
    "  interrupt = function(e) as.numeric(Sys.time()))",
    "Sys.sleep(0.2)",
    sprintf("writeLines(format(c(t, before, threads()), digits = 17), %s)", deparse(done))),
    child)
  pid <- as.integer(system(sprintf("%s %s > %s 2>&1 & echo $!", shQuote(rscript),
                                   shQuote(child), shQuote(file.path(dir, "log"))),
                           intern = TRUE))
  waited <- 0
  while (!file.exists(started) && waited < 60) {
    Sys.sleep(0.05)
    waited <- waited + 0.05
  }
  expect_true(file.exists(started))
  Sys.sleep(1)  # into the run
  sent <- as.numeric(Sys.time())
  tools::pskill(pid, tools::SIGINT)
  waited <- 0
  while (!file.exists(done) && waited < 30) {
    Sys.sleep(0.05)
    waited <- waited + 0.05
  }
  expect_true(file.exists(done), info = paste(readLines(file.path(dir, "log")), collapse = "\n"))
  r <- as.numeric(readLines(done))
  expect_false(is.na(r[1]))  # the run was interrupted, not finished
  expect_lt(r[1] - sent, 0.5)
  expect_equal(r[3], r[2])  # the threads after as before the run
})
