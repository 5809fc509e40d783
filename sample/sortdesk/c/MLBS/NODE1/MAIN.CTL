5
"Utilities and Tools",1,"C:\FILES\UTILS\",0
"Games and Entertainment",2,"C:\FILES\GAMES\",0
"Graphics and Pictures",3,"D:\GRAPHICS\",0
"Programming",4,"C:\FILES\PROG\",0
"Documents, Text and Ezines",5,"C:\FILES\DOCS\",0
2
"D:\ARCHIVE\OLD\",0
"C:\FILES\NEW\",0
"C:\MLBS\INCOMING\",0
"C:\MLBS\DIR"
