# Lays out the R package for R CMD build in STAGE/driftkrig: src/r as it is,
# and the engine's sources the package compiles under src/engine.
set(pkg ${STAGE}/driftkrig)
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE}/src/r/ DESTINATION ${pkg}
     PATTERN CMakeLists.txt EXCLUDE PATTERN stage_package.cmake EXCLUDE)
foreach(folder base report model kriging deck runs binding companion variogram)
  file(COPY ${SOURCE}/src/${folder} DESTINATION ${pkg}/src/engine)
endforeach()
# From the deck maker, only its check of the coordinates' float precision
# (the rest needs GDAL).
file(COPY ${SOURCE}/src/deckgen/precision.h ${SOURCE}/src/deckgen/precision.cpp
          ${SOURCE}/src/deckgen/points.h DESTINATION ${pkg}/src/engine/deckgen)
