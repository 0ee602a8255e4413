// The parser's UTF-8 helpers come from the text library.
#pragma once

#include "text/utf8.h"
