// Compiled only by tests/layers.sh, with one library's include roots: it
// includes QUORVEL_PROBE_HEADER, which the build defines, and compiles
// exactly when that library may see the header.
#include QUORVEL_PROBE_HEADER
