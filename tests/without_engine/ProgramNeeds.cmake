# cmake -DPROGRAM=<path> -P ProgramNeeds.cmake
# Fails when the program needs, itself or through another library it needs,
# one of the libraries that only the engine library may need.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE needs ERROR_VARIABLE problem RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed: ${problem}")
endif()
string(REGEX MATCHALL "lib(qpdf|idn|pugixml)\\.so[^ \t\n]*" engine_only "${needs}")
if(engine_only)
  message(FATAL_ERROR "${PROGRAM} needs ${engine_only}; only the engine library may:\n${needs}")
endif()
message(STATUS "${PROGRAM} needs:\n${needs}")
