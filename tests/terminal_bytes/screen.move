[?1036s[?1036h
Marshlight Move Utility v1.3

Usage: move </B> <source path/name> <destination path/name>
[0;97mUse [0;92m/B[0;97m option to bypass check for existing file.
Example: [0;96mmove /B c:\mlbs\dirdata h:\mlbs1
[?1036r[0m[?1036s[?1036h
Marshlight Move Utility v1.3

[0;97m'[0;95m<scratch>\THERE.TXT[0;97m'[0;94m already Exists! Overwrite (N,y)? [?1036r[0m