// Identifiers of the string table and dialogs that the language tests carry.
#pragma once

#define IDS_HELLO 100
#define IDS_OPEN 101
#define IDS_OF 102
#define IDS_LIST 103
#define IDS_FILES 104
#define IDS_UNTRANSLATED 105
#define IDS_CANCEL 106
#define IDS_NATIVE 107

#define IDD_SAMPLE 200
#define IDD_PAGE 201
#define IDC_NAME 1001
#define IDC_GROUP 1002
#define IDC_TRANSLATOR 1003
#define IDC_EMAIL 1004
#define IDC_WEB 1005
