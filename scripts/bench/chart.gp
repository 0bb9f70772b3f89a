# Draws docs/performance.svg from the data files of scripts/bench/report.py.
# gnuplot -e "dir='WORK'; out='docs/performance.svg'" scripts/bench/chart.gp
set terminal svg size 1000,420 dynamic font "sans,12" background rgb "white"
set output out
set multiplot layout 1,2

set title "Engine time against message size"
set logscale x 2
set xlabel "message size (bytes)"
set ylabel "median time (µs)"
set key top left
set grid
plot dir."/engine.dat" using 1:2 with linespoints lw 2 title "Encrypt", \
     "" using 1:3 with linespoints dt 2 title "Encrypt floor", \
     "" using 1:4 with linespoints lw 2 title "Decrypt", \
     "" using 1:5 with linespoints dt 2 title "Decrypt floor"

unset logscale x
set title "Whole process, 64-byte message"
set xlabel ""
set ylabel "median time (ms)"
set style fill solid 0.7
set boxwidth 0.6
set yrange [0:*]
set xtics rotate by -30
unset key
plot dir."/commands.dat" using 0:2:xtic(1) with boxes lc rgb "#4a7ebb"
unset multiplot
