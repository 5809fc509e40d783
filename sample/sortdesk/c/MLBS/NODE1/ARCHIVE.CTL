3
"Shareware CD Volume 1",21,"D:\CDROM\VOL1\",0
"Shareware CD Volume 2",22,"D:\CDROM\VOL2\",0
"Old Uploads Archive",23,"D:\ARCHIVE\",0
1
"C:\FILES\UTILS\",0
"C:\MLBS\INCOMING\",0
"C:\MLBS\ADIR"
