# The sample episode: two levels, each followed by a cutscene of the next chapter (level number), so
# that each level ends with its tally and the force-power screen: the first level, the cutscene that
# opens the second chapter and its level, the vaults, and the closing cutscene before the credits.
# Each level marks a light and a dark power as newly granted at its end (bins 25..28 light, 30..33
# dark). Lines: number: disc level kind file lightbin darkbin gotoA gotoB.
"EPISODE_SAMPLE_TITLE"
TYPE 1
SEQ 4
10: 1 1 level sample.ozl 25 30 20 -1
20: 1 2 cutscene 01-03a.smk 0 0 30 -1
30: 1 2 level vaults.ozl 26 31 40 -1
40: 1 3 cutscene 02-03a.smk 0 0 -1 -1
end
