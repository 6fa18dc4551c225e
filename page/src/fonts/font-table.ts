// Written by scripts/make-fonts.py from the font files it builds; do not edit by hand.
import type { FontFamilyEntry } from './font-types';

export const fontTable: readonly FontFamilyEntry[] = [
  {
    "family": "Pretendard",
    "files": [
      {
        "file": "PretendardVariable.woff2",
        "weight": {
          "min": 45,
          "max": 920
        },
        "sha256": "9599f12fd42fc0bce1cd50b47a0c022e108d7aa64dd0d1bb0ed44f3282d900b4"
      }
    ],
    "license": "licenses/OFL-pretendard.txt"
  },
  {
    "family": "Nanum Myeongjo",
    "files": [
      {
        "file": "NanumMyeongjo-Regular.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "cb358deedd42b12804f05120515b5be71fd111615c9ceb5bea75960d48a99eb3"
      },
      {
        "file": "NanumMyeongjo-Bold.woff2",
        "weight": {
          "min": 700,
          "max": 700
        },
        "sha256": "b71b0ce279e1e9ee8ded2652472075543124275d2f6845924306688834baf8d1"
      }
    ],
    "license": "licenses/OFL-nanum-myeongjo.txt"
  },
  {
    "family": "IBM Plex Sans KR",
    "files": [
      {
        "file": "IBMPlexSansKR-Regular-25ab0ae2.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "25ab0ae288212e1d74e7a3a7ed3fab8dd8c24e78161a1b7b46c772e1e710ab81"
      },
      {
        "file": "IBMPlexSansKR-Bold-290cb684.woff2",
        "weight": {
          "min": 700,
          "max": 700
        },
        "sha256": "290cb6840909c16571be52a03bbf85d6422ba6313b78240bbcac92d2d4c52694"
      }
    ],
    "license": "licenses/OFL-ibm-plex.txt"
  },
  {
    "family": "Gothic A1",
    "files": [
      {
        "file": "GothicA1-Medium-ko-a449ff7a.woff2",
        "weight": {
          "min": 500,
          "max": 500
        },
        "sha256": "a449ff7aa41bd397e20cdd5fd15bdfbb88b3aea8bc777db55ebf0421630481ea"
      },
      {
        "file": "GothicA1-ExtraBold-ko-124e815e.woff2",
        "weight": {
          "min": 800,
          "max": 800
        },
        "sha256": "124e815e8a454815d586c8c15e4e0c1790390f36d64258a8bcce474319633fbf"
      }
    ],
    "license": "licenses/OFL-gothic-a1.txt"
  },
  {
    "family": "Batang",
    "files": [
      {
        "file": "Batang-Regular-ko-0f45e6b1.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "0f45e6b179fcbfdb71ae5cc2dfc3d9b9c29b1b442726e9d3344040535bd47a42"
      }
    ],
    "license": "licenses/OFL-batang-gungsuh.txt"
  },
  {
    "family": "BatangChe",
    "files": [
      {
        "file": "BatangChe-Regular-ko-ca2f82ed.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "ca2f82ed596772aca2368be035206ad95c7641bf058f472e3d66a37e03fee07c"
      }
    ],
    "license": "licenses/OFL-batang-gungsuh.txt"
  },
  {
    "family": "Gungsuh",
    "files": [
      {
        "file": "Gungsuh-Regular-ko-88d8a5ac.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "88d8a5ac66d6394027ec711a73306dd8cfabd127dff19ac55c7dd9430e21a241"
      }
    ],
    "license": "licenses/OFL-batang-gungsuh.txt"
  },
  {
    "family": "GungsuhChe",
    "files": [
      {
        "file": "GungsuhChe-Regular-ko-80c239cb.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "80c239cb280de0f3fe05c8f58a21c252b16eb0e12e11b38f0ecbc249bc511090"
      }
    ],
    "license": "licenses/OFL-batang-gungsuh.txt"
  },
  {
    "family": "Dotum",
    "files": [
      {
        "file": "Dotum-Regular-ko-8b34251c.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "8b34251cced8565de4882d810dd44ede7d3317e7860f4a00f9d36d0a2973333e"
      }
    ],
    "license": "licenses/OFL-gulim-dotum.txt"
  },
  {
    "family": "DotumChe",
    "files": [
      {
        "file": "DotumChe-Regular-ko-b488027c.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "b488027c81fcd31ff32f7b22fa15cc2484a571510fd0779995f868f9920fdf4e"
      }
    ],
    "license": "licenses/OFL-gulim-dotum.txt"
  },
  {
    "family": "Gulim",
    "files": [
      {
        "file": "Gulim-Regular-ko-d28b74c7.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "d28b74c7d1716274293489c8fb48ee3f64a3fc280f9f17dc1c4aa1dd867a697a"
      }
    ],
    "license": "licenses/OFL-gulim-dotum.txt"
  },
  {
    "family": "GulimChe",
    "files": [
      {
        "file": "GulimChe-Regular-ko-226310d4.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "226310d4097c9fcc442a2473150c4c534e7d32946f404a76fa9678ebb78cc9c0"
      }
    ],
    "license": "licenses/OFL-gulim-dotum.txt"
  },
  {
    "family": "HwpSymbols",
    "files": [
      {
        "file": "HwpSymbols.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "9caca1f6f1f3d59f7b0199441843b2486e1bdb2667f29688d8c4df38b741d661"
      }
    ],
    "license": "licenses/OFL-gulim-dotum.txt"
  }
];
