# cmake -DSRC=<template folder> -DDST=<program folder> -P layout.cmake
file(MAKE_DIRECTORY ${DST}/xml/ZD_Pub ${DST}/images)
foreach(f config.xml xml/INFO_LOGIN.xml)
  if(NOT EXISTS ${DST}/${f})
    configure_file(${SRC}/${f} ${DST}/${f} COPYONLY)
  endif()
endforeach()
