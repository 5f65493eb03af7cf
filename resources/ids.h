// Identifiers of the module's resources: shared by module.rc and the code that loads them.
// The numbers are fixed: translations in the language files are keyed by the texts, but older
// hosts and the family's tools expect these ids.
#pragma once

// Menu texts.
#define IDS_DISMOUNT 6
#define IDS_WIPE_FREE_SPACE 7
#define IDS_WIPE_DELETE 15
#define IDS_WIPE_MOVE 16
#define IDS_ADD_TO 18
#define IDS_SEND 22
#define IDS_MAKE_SFX 30
#define IDS_ENCRYPT_ARCHIVE 32
#define IDS_DECRYPT_HERE 34
#define IDS_ARCHIVE_SUBMENU 35
#define IDS_DECRYPT_FOLDER 37
#define IDS_ENCRYPT_FOLDER 38

// Help texts of the menu items.
#define IDS_HELP_ADD_TO 23
#define IDS_HELP_SEND 24
#define IDS_HELP_WIPE_MOVE 25
#define IDS_HELP_WIPE_DELETE 26
#define IDS_HELP_WIPE_FREE_SPACE 27
#define IDS_HELP_DISMOUNT 28
#define IDS_HELP_ADD_TO_EXE 31
#define IDS_HELP_ENCRYPT_ARCHIVE 33
#define IDS_HELP_DECRYPT_FOLDER 36

// Texts of the property pages.
#define IDS_FILE_OPEN_ERROR 8
#define IDS_FILE_READ_ERROR 9
#define IDS_READ_ONLY_SUFFIX 10
#define IDS_NOT_MOUNTED 11
#define IDS_MY_COMPUTER 13
#define IDS_FROM_COMPUTER 14
#define IDS_CONTAINER_PAGE_TITLE 17
#define IDS_ARCHIVE_PAGE_TITLE 19
#define IDS_COLUMN_FIELD 20
#define IDS_COLUMN_VALUE 21
#define IDS_HEADER_UNREADABLE 29

// Property-page dialogs.
#define IDD_CONTAINER_PAGE 132
#define IDD_DRIVE_PAGE 137
#define IDD_ARCHIVE_PAGE 144

// Controls of the property pages.
#define IDC_DESCRIPTION 1000
#define IDC_ALGORITHM 1001
#define IDC_CHANGE 1003
#define IDC_PATH 1004
#define IDC_AUTO_MOUNT 1005
#define IDC_DRIVE_LIST 1013
#define IDC_FULL_ACCESS 1015
#define IDC_DRIVE 1016
#define IDC_PAGE_ICON 1017
#define IDC_PROPERTIES 1018
#define IDC_KEY_GENERATOR 1019

// Icons of the pages.
#define IDI_CONTAINER 138
#define IDI_ARCHIVE 145

// Menu bitmaps, 16 by 16 pixels.
#define IDB_ARCHIVE 146
#define IDB_WIPE 152
#define IDB_PRODUCT 153
