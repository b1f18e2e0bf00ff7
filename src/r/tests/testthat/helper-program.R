# The built driftkrig on a deck in a directory of its own (set by ctest;
# tests that need it skip elsewhere, as under R CMD check).
program_bin <- function() {
  bin <- Sys.getenv("DRIFTKRIG_BIN")
  if (!nzchar(bin)) skip("DRIFTKRIG_BIN not set (the program's tests run through ctest)")
  bin
}

read_bytes <- function(path) {
  if (!file.exists(path)) return(NULL)
  readBin(path, "raw", file.size(path))
}

run_program <- function(deck, dir) {
  dir.create(dir, recursive = TRUE, showWarnings = FALSE)
  file.copy(deck, file.path(dir, "deck.dat"), overwrite = TRUE)
  old <- setwd(dir)
  on.exit(setwd(old))
  status <- suppressWarnings(system2(program_bin(), "deck.dat", stdout = "out", stderr = "err",
                                     stdin = "/dev/null"))
  list(status = status, out = read_bytes("out"), err = read_bytes("err"),
       grid = read_bytes("GRID.OUT"))
}

has_bytes <- function(haystack, needle) {
  length(needle) == 0 || length(grepRaw(needle, haystack, fixed = TRUE)) > 0
}

# The bytes after the first `marker`.
after_marker <- function(bytes, marker) {
  at <- grepRaw(marker, bytes, fixed = TRUE)
  expect_length(at, 1)
  tail <- bytes[-seq_len(at + length(charToRaw(marker)) - 1)]
  tail
}

split_at <- function(bytes, part) {
  at <- grepRaw(part, bytes, fixed = TRUE)
  list(before = bytes[seq_len(at - 1)], after = bytes[-seq_len(at + length(part) - 1)])
}

# A temporary directory removed when the calling test ends.
withr_tempdir <- function(env = parent.frame()) {
  d <- tempfile("dk")
  dir.create(d)
  do.call(on.exit, list(substitute(unlink(d, recursive = TRUE), list(d = d)), add = TRUE),
          envir = env)
  d
}
