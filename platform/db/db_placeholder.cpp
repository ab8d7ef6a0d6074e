// Units are added by this folder's fragment files.
