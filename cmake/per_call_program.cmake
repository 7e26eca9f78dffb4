# The programs a host starts anew for every call (the viewer and the door): the C++
# runtime linked into the program, so that at each start the dynamic loader maps and
# binds only the C library and zlib, not libstdc++'s thousands of symbols (about a third
# of a start's CPU time). The sanitizer builds keep the shared runtime their checks hook.
function(tacboard_per_call_program target)
  if(NOT TACBOARD_SANITIZE AND NOT TACBOARD_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
