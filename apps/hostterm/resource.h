// Resource ids of the terminal front ends.
#pragma once

#define IDR_MAINFRAME 128
// Carried out by the engine, as are About and every other command.
#define ID_FILE_ENGINE 32771
#define ID_FILE_CONNECT 32772
#ifndef ID_APP_ABOUT
#define ID_APP_ABOUT 0xE140
#endif
#ifndef ID_APP_EXIT
#define ID_APP_EXIT 0xE141
#endif
