# The compiler policy, one interface target that every target links (link_libraries below):
# warnings, -Werror and the sanitizers when asked, and Qt's defines that turn easy mistakes
# into compile errors.
option(QMX_WERROR "Treat warnings as errors" OFF)
# Address and undefined-behaviour sanitizers over every target (tests included).
option(QMX_SANITIZE "Build with -fsanitize=address,undefined" OFF)

add_library(qmx_policy INTERFACE)
target_compile_options(qmx_policy INTERFACE -Wall -Wextra)
if(QMX_WERROR)
  target_compile_options(qmx_policy INTERFACE -Werror)
endif()
if(QMX_SANITIZE)
  target_compile_options(qmx_policy INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    # GCC's flow analysis gives false "may be used uninitialized" under the sanitizers.
    -Wno-maybe-uninitialized)
  target_link_options(qmx_policy INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(qmx_policy INTERFACE
  # A connection to a lambda or function names the object whose life bounds it (Qt 6.7 on).
  QT_NO_CONTEXTLESS_CONNECT
  # A slot taking a narrower type than the signal sends does not compile.
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  # Range-for over Qt containers, never the copying foreach macro.
  QT_NO_FOREACH)
link_libraries(qmx_policy)
