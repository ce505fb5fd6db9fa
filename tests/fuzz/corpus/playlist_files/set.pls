[playlist]
File2=/m/two.mp3
File1=file:///m/one%FF.mp3
Title1=x
NumberOfEntries=2
