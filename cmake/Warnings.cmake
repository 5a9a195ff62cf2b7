# Strict warnings for our own targets.
function(zt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wconversion -Wno-sign-conversion -Wformat=2 -Werror=return-type)
endfunction()

# The program's version as ZT_VERSIONE, for --version.
function(zt_versione target)
  target_compile_definitions(${target} PRIVATE ZT_VERSIONE="${PROJECT_VERSION}")
endfunction()

# Adds a Qt Test program registered with CTest.
# zt_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [ENV ...])
function(zt_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  zt_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZENTORIVAL_INSTALLAZIONE=${ZT_DIST_DIR}/installazione.ini;ZT_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ZT_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
