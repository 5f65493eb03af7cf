#pragma once

#define kPickFolderTitle 4101
