# What the game maps before its first frame. FFmpeg is opened with dlopen when a clip plays
# (engine/media/video_decoder.cpp), so only its headers are used here; and libraries nothing
# calls are not linked.
pkg_check_modules(FFMPEG REQUIRED libavformat libavcodec libswscale libswresample libavutil)
target_include_directories(alefba_core SYSTEM PRIVATE ${FFMPEG_INCLUDE_DIRS})
target_link_libraries(alefba_core PUBLIC ${CMAKE_DL_LIBS})
target_link_options(alefba PRIVATE -Wl,--as-needed)
