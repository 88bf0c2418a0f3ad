# The speech engine: the C API of sherpa-onnx 1.13.8 from the npm package sherpa-onnx-linux-x64
# (installed into node_modules by scripts/setup). The library carries RPATH $ORIGIN and finds its
# ONNX Runtime beside itself; build-tree binaries get a RUNPATH to that folder.
# Our own declarations of the C API live in SpeechKit (SherpaOnnxApi.h).
set(WENDLOW_SHERPA_ONNX_DIR ${WENDLOW_ROOT}/node_modules/sherpa-onnx-linux-x64)
if(NOT TARGET SherpaOnnx::CApi)
  if(NOT EXISTS ${WENDLOW_SHERPA_ONNX_DIR}/libsherpa-onnx-c-api.so)
    message(FATAL_ERROR "sherpa-onnx is missing from node_modules: run scripts/setup")
  endif()
  add_library(SherpaOnnx::CApi SHARED IMPORTED GLOBAL)
  set_target_properties(SherpaOnnx::CApi PROPERTIES
    IMPORTED_LOCATION ${WENDLOW_SHERPA_ONNX_DIR}/libsherpa-onnx-c-api.so)
endif()
# The runtime the C API needs, for installs that copy both libraries into one folder.
set(WENDLOW_SHERPA_ONNX_RUNTIME ${WENDLOW_SHERPA_ONNX_DIR}/libonnxruntime.so)
