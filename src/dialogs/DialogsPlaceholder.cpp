// Keeps the dialogs library non-empty until its first dialog arrives.
