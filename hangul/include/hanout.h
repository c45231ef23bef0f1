// Text output: fonts, composition, strings, attributes.
#pragma once
