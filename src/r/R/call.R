# The C++ entry points are called through .dk_call: an error they raise (a
# bad argument, named in its message) is signalled again as the error of
# the package function that called, so that it reads as that function's.
.dk_call <- function(entry, ..., call = sys.call(-1L)) {
  tryCatch(.Call(entry, ...),
           error = function(e) {
             if (inherits(e, "driftkrig_error")) stop(e)
             stop(simpleError(conditionMessage(e), call))
           })
}

# A run's failure as the condition the package signals: class
# c("driftkrig_<kind>", "driftkrig_error", "error", "condition").
.dk_failure <- function(failure, result, call) {
  structure(
    class = c(paste0("driftkrig_", failure$kind), "driftkrig_error", "error", "condition"),
    list(message = failure$message, call = call, report = failure$report,
         point = failure$point, exit_status = failure$exit_status,
         result = if (isTRUE(failure$reached_points)) result else NULL))
}
