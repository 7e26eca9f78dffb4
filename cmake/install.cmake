# Installs the programs, their manual pages and the documentation the way a Debian
# package lays them out; CPack makes the package.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian keeps a package's documents under its own lower-case name.
set(TACBOARD_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tacboard)
set(TACBOARD_STAGE ${CMAKE_BINARY_DIR}/install-stage)

find_program(GZIP gzip REQUIRED)
# gzip -n leaves out the name and time stamp, so the same page gives the same bytes.
function(tacboard_gzip source target)
  add_custom_command(OUTPUT ${target}
                     COMMAND ${GZIP} -9nc ${source} > ${target}
                     DEPENDS ${source}
                     VERBATIM)
endfunction()

set(TACBOARD_MAINTAINER "Tacboard developers <tacboard@example.org>"
    CACHE STRING "The Debian package's maintainer, as name and mail address")
set(staged_files)
foreach(program gvtacbrd tacshowr gvtacset tgrsweep gvhost)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # A stripped install (the package's) also drops the compiler's notes, as Debian does.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
    tacboard_gzip(${CMAKE_SOURCE_DIR}/docs/man/${program}.1 ${TACBOARD_STAGE}/${program}.1.gz)
    list(APPEND staged_files ${TACBOARD_STAGE}/${program}.1.gz)
    install(FILES ${TACBOARD_STAGE}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# systemd units for gvhost telnet and the sweeper, disabled until the sysop enables them,
# the user they run as and the directories they work in; inetd's and xinetd's entries
# as examples to copy.
set(TACBOARD_UNITS tacboard-telnet.socket tacboard-telnet.service tacboard-telnet-call.socket
                   tacboard-telnet-call@.service tacboard-sweep.service tacboard-sweep.timer)
foreach(unit ${TACBOARD_UNITS})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/${unit} DESTINATION lib/systemd/system)
endforeach()
# The web page written again whenever the message changes, disabled until enabled too.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/tacboard-web.path
              ${CMAKE_SOURCE_DIR}/packaging/systemd/tacboard-web.service
        DESTINATION lib/systemd/system)
# Each save sent over echomail as soon as it is made, disabled until enabled too.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/tacboard-echomail.path
              ${CMAKE_SOURCE_DIR}/packaging/systemd/tacboard-echomail.service
        DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sysusers/tacboard.conf DESTINATION lib/sysusers.d)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tmpfiles/tacboard.conf DESTINATION lib/tmpfiles.d)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/inetd/tacboard.inetd
              ${CMAKE_SOURCE_DIR}/packaging/inetd/tacboard.xinetd
        DESTINATION ${TACBOARD_DOC_DIR}/examples)

# The sysop's documents go beside the README, whose links to them lose the docs/ folder.
# Everything else it links to (the developers' documents, the fuzzing notes) stays with
# the source tree, so those links become plain text. Like every document over 4 kB in a
# Debian package they are installed gzipped, so their links to each other name the .gz.
set(TACBOARD_SYSOP_DOCS sysop-guide.md gvhost.md)
# `text` with its links to the sysop's documents (after `prefix`) leading to the .gz.
function(tacboard_link_gzipped_docs text prefix result)
  foreach(doc ${TACBOARD_SYSOP_DOCS})
    string(REPLACE "](${prefix}${doc})" "](@installed@${doc}.gz)" text "${text}")
    string(REPLACE "](${prefix}${doc}#" "](@installed@${doc}.gz#" text "${text}")
  endforeach()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()
# A document as installed: written to the stage, gzipped, the .gz installed.
function(tacboard_install_gzipped_doc name text)
  file(WRITE ${TACBOARD_STAGE}/${name} "${text}")
  tacboard_gzip(${TACBOARD_STAGE}/${name} ${TACBOARD_STAGE}/${name}.gz)
  set(staged_files ${staged_files} ${TACBOARD_STAGE}/${name}.gz PARENT_SCOPE)
  install(FILES ${TACBOARD_STAGE}/${name}.gz DESTINATION ${TACBOARD_DOC_DIR})
endfunction()
foreach(doc ${TACBOARD_SYSOP_DOCS})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/${doc})
  file(READ ${CMAKE_SOURCE_DIR}/docs/${doc} text)
  tacboard_link_gzipped_docs("${text}" "" text)
  string(REPLACE "](@installed@" "](" text "${text}")
  tacboard_install_gzipped_doc(${doc} "${text}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
tacboard_link_gzipped_docs("${readme}" "docs/" readme)
string(REGEX REPLACE "\\[([^]]*)\\]\\(([^)#:@][^):]*)\\)" "\\1 (\\2 in the source tree)" readme
                     "${readme}")
string(REPLACE "](@installed@" "](" readme "${readme}")
string(REPLACE "man -l docs/man/gvtacbrd.1" "man gvtacbrd" readme "${readme}")
tacboard_install_gzipped_doc(README.md "${readme}")

# Debian's own files: the copyright in machine-readable form and the package's changelog.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${TACBOARD_DOC_DIR})
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in ${TACBOARD_STAGE}/changelog.Debian @ONLY)
tacboard_gzip(${TACBOARD_STAGE}/changelog.Debian ${TACBOARD_STAGE}/changelog.Debian.gz)
list(APPEND staged_files ${TACBOARD_STAGE}/changelog.Debian.gz)
install(FILES ${TACBOARD_STAGE}/changelog.Debian.gz DESTINATION ${TACBOARD_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tacboard)
add_custom_target(install_stage ALL DEPENDS ${staged_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tacboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "public logon message and telegrams for the Gavelin BBS")
file(READ ${CMAKE_SOURCE_DIR}/packaging/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TACBOARD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The maintainer scripts make the services' user and directories (and, on a purge, take
# the directories away when empty).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
                                       ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
