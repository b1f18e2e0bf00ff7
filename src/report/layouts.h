// The blocks of the printed report, one write operation each.
#pragma once

#include <cstdint>

#include "report/fields.h"
#include "report/report.h"

namespace dk {

void write_variogram_block(Report& r, float NUGGET, float SILL, float RANGE, float ANGLE,
                           float RATIO);
void write_estimation_block(Report& r, std::int32_t NCLOSE, float RADIUS, std::int32_t ISTAT);
void write_data_line(Report& r, float VALUE, float Y, float X);
void write_max_coords_block(Report& r, float XMAX, float YMAX);
void write_cv_header(Report& r);
void write_cv_line(Report& r, std::int32_t LOC, float Y, float X, float VALUE, float ESTIMATE,
                   float ERROR, float JNIFE, float VAR);
void write_cv_summary(Report& r, float ME, float MSE, float MV, float VE, float MJ, float VJ);
void write_grid_heading(Report& r);
void write_grid_line(Report& r, std::int32_t ROW, std::int32_t COL, const PrintedFloat& YNODE,
                     const PrintedFloat& XNODE, const PrintedFloat& ESTIMATE,
                     const PrintedFloat& variance);

// One GRID.OUT record (two lines, CR LF after each) appended to `out`.
void append_grid_record(std::string& out, std::int32_t ROW, std::int32_t COL,
                        const PrintedFloat& YNODE, const PrintedFloat& XNODE,
                        const PrintedFloat& ESTIMATE, const PrintedFloat& variance);

// Both of the above for one node, each value's digits worked out once:
// the same bytes as write_grid_line then append_grid_record.
void write_grid_node(Report& r, std::string& grid, std::int32_t ROW, std::int32_t COL,
                     const PrintedFloat& YNODE, const PrintedFloat& XNODE,
                     const PrintedFloat& ESTIMATE, const PrintedFloat& variance);

// A node's number and coordinate on one axis (ROW and YNODE, or COL and
// XNODE) with their fields in its line and record, so that the nodes of a
// row or a column can share them; one cache line each.
struct alignas(64) GridAxisText {
  GridAxisText(std::int32_t number, const PrintedFloat& coordinate);
  std::int32_t number;
  float coordinate;
  char number16[16];  // put_int16
  char line15[15];    // put_E15_4
  char record16[16];  // put_grid_float16
};

// The same as write_grid_node(r, grid, row.number, col.number,
// row.coordinate, col.coordinate, ESTIMATE, variance).
void write_grid_node(Report& r, std::string& grid, const GridAxisText& row, const GridAxisText& col,
                     const PrintedFloat& ESTIMATE, const PrintedFloat& variance);

}  // namespace dk
