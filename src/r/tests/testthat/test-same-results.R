# Every golden deck and engine-identity deck run by the program and by the
# package: the package's numbers in the program's own number fields give
# the report's lines, GRID.OUT's records, the warnings and the failure
# report byte for byte.

golden_decks <- function() {
  root <- Sys.getenv("DRIFTKRIG_GOLDEN")
  if (!nzchar(root)) skip("DRIFTKRIG_GOLDEN not set (run through ctest)")
  d <- file.path(list.dirs(root, recursive = FALSE), "in", "deck.dat")
  d[file.exists(d)]
}

expected_bytes <- function(deck, result) {
  if (deck$mode == 2) {
    est <- t(result$estimate)  # row-major order, as the report runs
    k <- which(!is.na(est)) - 1
    ncol <- ncol(result$estimate)
    r <- k %/% ncol
    c <- k %% ncol
    args <- list(r + 1, c + 1, result$y[r + 1], result$x[c + 1], as.vector(est)[k + 1],
                 as.vector(t(result$variance))[k + 1])
    return(list(lines = do.call(report_grid_lines, args),
                records = do.call(report_grid_records, args)))
  }
  i <- which(!is.na(result$estimate))
  list(lines = report_cv_lines(i, deck$y[i], deck$x[i], deck$value[i], result$estimate[i],
                               result$error[i], result$jackknife[i], result$variance[i]))
}

point_line <- "\r\n +[0-9]+ +([0-9]+ +)?-?\\.[0-9]"
stop_tail <- "^[\r\n]*(Stop - Program terminated\\.)?[\r\n]*$"

compare_deck <- function(path, outcome, threads = NULL) {
  deck <- tryCatch(read_deck(path), driftkrig_deck_error = function(e) NULL)
  if (is.null(deck)) {
    expect_true(outcome$status != 0)
    return("unreadable")
  }
  if (!deck$mode %in% c(1, 2)) return("no run")
  if (has_bytes(outcome$err, charToRaw("run-time error F"))) return("file failure")
  marker <- if (deck$mode == 2) "EST.VARIANCE" else "JNIFE  VAR"
  failure <- NULL
  result <- tryCatch(run_deck(deck, threads = threads),
                     driftkrig_error = function(e) {
                       failure <<- e
                       e$result
                     },
                     error = function(e) {
                       msg <- conditionMessage(e)
                       if (deck$radius < 0 && grepl("radius", msg)) {
                         # The package refuses a negative radius, with which the
                         # program finds no neighbour and estimates nothing.
                         tail <- after_marker(outcome$out, marker)
                         expect_false(grepl(point_line, rawToChar(tail), useBytes = TRUE))
                         return("radius refused")
                       }
                       # The package refuses what the program refuses before the run.
                       expect_equal(outcome$status, 1, info = msg)
                       expect_true(has_bytes(outcome$err, charToRaw("deck refused")), info = msg)
                       "refused"
                     })
  if (is.character(result)) return(result)
  warnings <- if (is.null(result)) character() else
    if (deck$mode == 2) result$warnings else attr(result, "warnings")
  warned <- charToRaw(paste0(warnings, "\r\n", collapse = ""))
  if (length(warnings) == 0) warned <- raw()
  if (is.null(failure)) {
    expect_equal(outcome$status, 0)
    expect_identical(outcome$err %||% raw(), warned)
  } else {
    expect_identical(outcome$err, c(warned, charToRaw(failure$report)))
    expect_equal(outcome$status, failure$exit_status)
  }
  if (is.null(result)) return("failed before the points")
  e <- expected_bytes(deck, result)
  tail <- after_marker(outcome$out, marker)
  expect_true(has_bytes(tail, e$lines))
  if (length(e$lines)) {
    parts <- split_at(tail, e$lines)
    expect_true(all(parts$before %in% charToRaw("\r\n")))
    rest <- parts$after
  } else {
    rest <- tail
  }
  stats <- if (deck$mode == 1) attr(result, "statistics") else NULL
  if (!is.null(stats)) {
    s <- report_cv_summary(stats)
    expect_identical(rest[seq_along(s)], s)
    rest <- rest[-seq_along(s)]
  }
  expect_true(grepl(stop_tail, rawToChar(rest), useBytes = TRUE), info = rawToChar(rest))
  if (deck$mode == 2) expect_identical(outcome$grid %||% raw(), e$records %||% raw())
  "compared"
}

`%||%` <- function(a, b) if (is.null(a)) b else a

test_that("every golden deck gives the program's bytes", {
  decks <- golden_decks()
  expect_gt(length(decks), 20)
  root <- withr_tempdir()
  seen <- vapply(decks, function(d) {
    compare_deck(d, run_program(d, file.path(root, basename(dirname(dirname(d))))))
  }, "")
  expect_gte(sum(seen == "compared"), 15)
})

test_that("every engine-identity deck gives the program's bytes, all threads and one", {
  writer <- Sys.getenv("DRIFTKRIG_WRITE_DECKS")
  if (!nzchar(writer)) skip("DRIFTKRIG_WRITE_DECKS not set (run through ctest)")
  root <- withr_tempdir()
  expect_equal(system2(writer, root), 0)
  decks <- sort(list.files(root, pattern = "\\.dat$", full.names = TRUE))
  expect_gte(length(decks), 10)
  for (d in decks) {
    outcome <- run_program(d, file.path(root, paste0("run-", basename(d))))
    name <- readLines(sub("\\.dat$", ".status", d))[2]
    for (threads in list(NULL, 1)) expect_equal(compare_deck(d, outcome, threads), "compared",
                                                info = name)
  }
})
