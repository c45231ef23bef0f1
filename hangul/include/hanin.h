// Keyboard input: keys, automaton, key reader, line editor.
#pragma once
