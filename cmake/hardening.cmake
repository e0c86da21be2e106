# Debian's hardening flags (those dpkg-buildflags gives with hardening=+all, and the stack clash
# and control-flow protection newer Debian releases add to them), for every program built here:
# pubserver parses files that come from anywhere. The package and a user's build get them alike.
# Left out of the sanitizer and fuzzing builds, whose own instrumentation they would disturb,
# and of the Windows build, whose toolchain has its own.
option(TARVOKE_HARDENING "Build with Debian's hardening flags (fortify, stack protector, stack clash and control-flow protection, relro, bind-now, PIE)" ON)

if(TARVOKE_HARDENING AND NOT WIN32 AND NOT TARVOKE_SANITIZE AND NOT TARVOKE_FUZZ)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)

  # _FORTIFY_SOURCE works through the optimiser, and the C library warns where there is none:
  # a Debug build goes without it. Undefined first, for a compiler that defines it already.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>" "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "TARVOKE_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
      add_compile_options(${flag})
    endif()
  endforeach()

  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  check_pie_supported(LANGUAGES C CXX)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
