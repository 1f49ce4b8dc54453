# SPDX-License-Identifier: GPL-3.0-or-later
# The factory presets (readable files in resources/presets) become a ZIP archive at build time,
# embedded in dk_presets as a byte array together with the "User Presets" picture.

find_package(Python3 COMPONENTS Interpreter REQUIRED)

file(GLOB DK_FACTORY_PRESETS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/presets/*.ptprs")
set(DK_USER_PRESET_IMAGE "${PROJECT_SOURCE_DIR}/resources/images/UserPresets.png")
set(_dk_generated "${CMAKE_BINARY_DIR}/generated")
set(DK_FACTORY_ARCHIVE "${_dk_generated}/FactoryPresets.zip")
set(_dk_factory_cpp "${_dk_generated}/FactoryContentData.cpp")

set(_dk_image_dependency)
if(EXISTS "${DK_USER_PRESET_IMAGE}")
    set(_dk_image_dependency "${DK_USER_PRESET_IMAGE}")
endif()

add_custom_command(
    OUTPUT "${DK_FACTORY_ARCHIVE}" "${_dk_factory_cpp}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_dk_generated}"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/make_factory_content.py"
            "${PROJECT_SOURCE_DIR}/resources/presets" "${DK_USER_PRESET_IMAGE}"
            "${DK_FACTORY_ARCHIVE}" "${_dk_factory_cpp}"
    DEPENDS ${DK_FACTORY_PRESETS} ${_dk_image_dependency} "${PROJECT_SOURCE_DIR}/cmake/make_factory_content.py"
    COMMENT "Packing the factory presets"
    VERBATIM)

target_sources(dk_presets PRIVATE "${_dk_factory_cpp}")
