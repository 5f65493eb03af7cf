// Resources of the page tests.
#pragma once

#define IDD_AUTO_MOUNT_TEST_PAGE 600
#define IDR_SHIPPED_REGISTRATION 601
