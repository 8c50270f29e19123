[playlist]
File2=b.mp3
Title2=B
Length2=10
File1=/music/a.mp3
NumberOfEntries=2
Version=2
