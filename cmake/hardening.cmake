# The hardening Debian builds its packages with: position-independent executables, a
# read-only relocation table bound at start-up, stack protection and checked string and
# memory calls. The checked calls need an optimising build, so a Debug build goes without.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -fstack-clash-protection)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
