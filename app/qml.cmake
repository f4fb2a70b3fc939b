# The program's one QML module, "Tavelin": the QML files of every qml/ folder
# under app/ and the C++ types marked QML_ELEMENT, with the bundled fonts.
# A subsystem adds screens by adding files to a qml/ folder of its own.
file(GLOB_RECURSE tavelin_qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
list(FILTER tavelin_qml_files INCLUDE REGEX "(^|/)qml/[^/]+\\.qml$")
foreach(file ${tavelin_qml_files})
  get_filename_component(type ${file} NAME_WE)
  # A QML file whose first line is "pragma Singleton" is a singleton type.
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${file} first_line LIMIT_COUNT 1)
  if(first_line STREQUAL "pragma Singleton")
    set_source_files_properties(${file} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endif()
endforeach()

qt_add_qml_module(tavelin-app
  URI Tavelin
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Tavelin
  NO_PLUGIN
  QML_FILES ${tavelin_qml_files})

# The generated type registration includes each C++ type's header by its
# bare name: it sees the folders of the headers that declare QML types.
file(GLOB_RECURSE tavelin_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
set(tavelin_qml_type_dirs "")
foreach(header ${tavelin_headers})
  file(STRINGS ${header} qml_macros REGEX "^[ \t]*QML_(ELEMENT|NAMED_ELEMENT|SINGLETON|UNCREATABLE|ANONYMOUS)")
  if(qml_macros)
    get_filename_component(dir ${header} DIRECTORY)
    list(APPEND tavelin_qml_type_dirs ${dir})
  endif()
endforeach()
list(REMOVE_DUPLICATES tavelin_qml_type_dirs)
target_include_directories(tavelin-app PRIVATE ${tavelin_qml_type_dirs})

# Sora from the installed package (it has no 500 weight; the nearest one is
# used) and the Material Design icon font.
file(GLOB sora_fonts /usr/share/fonts/opentype/sora/Sora-*.otf)
qt_add_resources(tavelin-app tavelin_sora PREFIX /fonts BASE /usr/share/fonts/opentype/sora FILES ${sora_fonts})
qt_add_resources(tavelin-app tavelin_icons PREFIX /fonts BASE /usr/share/fonts/truetype/material-design-icons-iconfont
  FILES /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
