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
    "family": "HwpSymbols",
    "files": [
      {
        "file": "HwpSymbols.woff2",
        "weight": {
          "min": 400,
          "max": 400
        },
        "sha256": "67f419ef298ef3dd3f97359dba768798425910ff67e53777517e9646495f89d8"
      }
    ],
    "license": "licenses/LICENSE-dejavu.txt"
  }
];
