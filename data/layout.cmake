# cmake -DSRC=<template folder> -DDST=<program folder> -P layout.cmake
file(MAKE_DIRECTORY ${DST}/xml/ZD_Pub ${DST}/images)
foreach(f config.xml xml/INFO_LOGIN.xml)
  if(NOT EXISTS ${DST}/${f})
    configure_file(${SRC}/${f} ${DST}/${f} COPYONLY)
  endif()
endforeach()

# The template a new program folder is made from, where an installed client
# finds it relative to its executable (<prefix>/share/quillmere/template);
# the build tree keeps the same shape so --folder works from it too.
if(DEFINED TEMPLATE)
  foreach(f config.xml xml/INFO_LOGIN.xml)
    configure_file(${SRC}/${f} ${TEMPLATE}/${f} COPYONLY)
  endforeach()
endif()
