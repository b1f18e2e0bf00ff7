// The .Call entry points, registered with R. Each catches what C++ throws
// (BEGIN_RCPP/END_RCPP): a bad argument becomes an R error with its
// message, an interrupt R's own interrupt, once the C++ frames are gone.
#include <Rcpp.h>
#include <R_ext/Rdynload.h>

#include "r_glue.h"

// The engine's floats depend on every rounding step.
#ifdef __FAST_MATH__
#error "driftkrig must not be compiled with -ffast-math"
#endif

namespace {

using namespace dk::r;

#define DK_ENTRY(name, params, args) \
  extern "C" SEXP dk_##name params { \
    BEGIN_RCPP                       \
    return name args;                \
    END_RCPP                         \
  }

DK_ENTRY(krige_grid, (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e, SEXP f, SEXP g, SEXP h, SEXP i),
         (a, b, c, d, e, f, g, h, i))
DK_ENTRY(cross_validate, (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e, SEXP f, SEXP g, SEXP h),
         (a, b, c, d, e, f, g, h))
DK_ENTRY(usable_cpus, (), ())
DK_ENTRY(variogram_record, (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e), (a, b, c, d, e))
DK_ENTRY(grid_record, (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e, SEXP f), (a, b, c, d, e, f))
DK_ENTRY(grid_nodes, (SEXP a), (a))
DK_ENTRY(grid_transform, (SEXP a), (a))
DK_ENTRY(read_deck, (SEXP a), (a))
DK_ENTRY(grid_lines, (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e, SEXP f), (a, b, c, d, e, f))
DK_ENTRY(grid_records, (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e, SEXP f), (a, b, c, d, e, f))
DK_ENTRY(cv_lines, (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e, SEXP f, SEXP g, SEXP h),
         (a, b, c, d, e, f, g, h))
DK_ENTRY(cv_summary, (SEXP a), (a))
DK_ENTRY(analyse_variogram,
         (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e, SEXP f, SEXP g, SEXP h, SEXP i, SEXP j, SEXP k),
         (a, b, c, d, e, f, g, h, i, j, k))
DK_ENTRY(choose_model, (SEXP a, SEXP b, SEXP c, SEXP d, SEXP e, SEXP f, SEXP g),
         (a, b, c, d, e, f, g))
DK_ENTRY(coordinate_origin, (SEXP a, SEXP b), (a, b))

// Through void (*)(), which any function pointer converts to without a warning.
#define DK_CALL(name, n) \
  { "C_" #name, reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(&dk_##name)), n }

const R_CallMethodDef kCalls[] = {
    DK_CALL(krige_grid, 9),         DK_CALL(cross_validate, 8),    DK_CALL(usable_cpus, 0),
    DK_CALL(variogram_record, 5),   DK_CALL(grid_record, 6),       DK_CALL(grid_nodes, 1),
    DK_CALL(grid_transform, 1),     DK_CALL(read_deck, 1),         DK_CALL(grid_lines, 6),
    DK_CALL(grid_records, 6),       DK_CALL(cv_lines, 8),          DK_CALL(cv_summary, 1),
    DK_CALL(analyse_variogram, 11), DK_CALL(coordinate_origin, 2), DK_CALL(choose_model, 7),
    {nullptr, nullptr, 0}};

}  // namespace

extern "C" void R_init_driftkrig(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, kCalls, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
