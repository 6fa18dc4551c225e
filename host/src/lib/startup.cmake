# Start-up and the program: filled in with the shell.
