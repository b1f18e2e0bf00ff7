library(testthat)
library(driftkrig)

test_check("driftkrig")
